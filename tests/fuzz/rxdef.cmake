kvx_add_fuzzer(rxdef kvx_receiver)
