kvx_add_benchmark(codec kvx_receiver)
