// Scene registry.
