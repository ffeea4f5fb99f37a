# The engine's pricing benchmarks run QuantLib's Black calculator beside ours on the same
# inputs; QuantLib is linked into the benchmark program only.
pkg_check_modules(QUANTLIB REQUIRED IMPORTED_TARGET quantlib)
target_link_libraries(quandrel_bench PRIVATE PkgConfig::QUANTLIB)
