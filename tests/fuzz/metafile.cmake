kvx_add_fuzzer(metafile kvx_platform)
