kvx_add_fuzzer(datafile kvx_receiver)
