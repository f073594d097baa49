kvx_add_fuzzer(rxsim kvx_rxsim)
