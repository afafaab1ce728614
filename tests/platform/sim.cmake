# Simulated machine tests
