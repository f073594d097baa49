kvx_add_fuzzer(wave kvx_platform PkgConfig::SNDFILE)
