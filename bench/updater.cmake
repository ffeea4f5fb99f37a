# The updater's signature check, timed beside b2sum (coreutils) on the same file.
target_link_libraries(quandrel_bench PRIVATE quandrel_platform_updater)
