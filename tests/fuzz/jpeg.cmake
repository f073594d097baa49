kvx_add_fuzzer(jpeg kvx_platform)
