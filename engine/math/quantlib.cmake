# QuantLib is an independent reference for the engine's prices and greeks: it is linked
# into the engine's tests only, never into the engine itself.
pkg_check_modules(QUANTLIB REQUIRED IMPORTED_TARGET quantlib)
target_link_libraries(quandrel_engine_test PRIVATE PkgConfig::QUANTLIB)
