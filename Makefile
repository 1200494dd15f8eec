# Thin wrappers over scripts/: the README's commands.
.PHONY: run test build bench install
run:
	scripts/run
test:
	scripts/test
build:
	scripts/build
bench:
	bench/run
install: build
	cmake --install build --strip
