# The window benchmarks (host/): the real window on the test page, driven through the
# bridge. They need a display: run the program under testing/with-xvfb.
target_link_libraries(quandrel_bench PRIVATE quandrel_platform_host host_test_page)
