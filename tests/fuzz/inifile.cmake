kvx_add_fuzzer(inifile kvx_platform)
