# Simulated machine sources: target_sources(platform PRIVATE sim/...)
