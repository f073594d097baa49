kvx_add_fuzzer(rxfnc kvx_receiver)
