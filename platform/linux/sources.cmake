# Linux machine sources: target_sources(platform PRIVATE linux/...)
