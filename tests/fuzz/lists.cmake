kvx_add_fuzzer(lists kvx_monitor)
