kvx_add_benchmark(lists kvx_monitor)
