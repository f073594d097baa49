kvx_add_fuzzer(txdef kvx_receiver)
