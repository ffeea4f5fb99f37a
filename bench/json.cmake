# Anchors of the JSON benchmarks: simdjson and nlohmann-json, linked into the benchmark
# program only, never into the product.
find_package(simdjson REQUIRED)
find_package(nlohmann_json REQUIRED)
target_link_libraries(quandrel_bench PRIVATE simdjson::simdjson nlohmann_json::nlohmann_json)
