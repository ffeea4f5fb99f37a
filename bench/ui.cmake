# The ui/ benchmarks drive the browser test host through Node and Debian's chromium.
add_dependencies(quandrel_bench quandrel_browser_host)
target_compile_definitions(quandrel_bench PRIVATE
  QUANDREL_BROWSER_HOST="$<TARGET_FILE:quandrel_browser_host>"
  QUANDREL_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
