# The game state is a function of its input alone, on every target: no fused
# multiply-add (GCC fuses a*b+c by default on arm64, and the last bits then differ
# from x86-64's) and no fast-math. The transcendental functions come from
# platform/core/deterministic_math.h. scripts/third-party builds Bullet with this same
# file (CMAKE_PROJECT_INCLUDE), so the flags cannot part between the two.
add_compile_options(-ffp-contract=off -fno-fast-math)
