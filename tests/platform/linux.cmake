# Linux machine tests
