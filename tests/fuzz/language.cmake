kvx_add_fuzzer(language kvx_app)
