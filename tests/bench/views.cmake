kvx_add_benchmark(views kvx_app)
