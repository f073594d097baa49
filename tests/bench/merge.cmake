kvx_add_benchmark(merge kvx_receiver)
