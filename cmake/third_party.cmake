# Libraries built from Debian's source packages by scripts/third-party, into its cache
# (a fresh machine builds them here at configure time; later configures find them).
# Bullet comes from there on every target, built with the same flags everywhere, so
# that the physics gives the same bits on every build; the system's binary is not used.
if(EMSCRIPTEN)
  set(VARNHOLT_THIRD_PARTY_TARGET web)
elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^(aarch64|arm64)$")
  set(VARNHOLT_THIRD_PARTY_TARGET arm64)
elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64)$")
  set(VARNHOLT_THIRD_PARTY_TARGET x86_64)
else()
  message(FATAL_ERROR "scripts/third-party builds for x86_64, arm64 and web, not ${CMAKE_SYSTEM_PROCESSOR}")
endif()

# The install folder of a library, built first when the cache does not hold it yet.
function(varnholt_third_party library out)
  execute_process(
    COMMAND ${CMAKE_SOURCE_DIR}/scripts/third-party --prefix ${VARNHOLT_THIRD_PARTY_TARGET} ${library}
    OUTPUT_VARIABLE prefix OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "scripts/third-party could not build ${library} for ${VARNHOLT_THIRD_PARTY_TARGET}")
  endif()
  set(${out} ${prefix} PARENT_SCOPE)
endfunction()

# What shapes the libraries' builds: a change to any of them configures anew, and
# the script builds what the change asks for.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/scripts/third-party
  ${CMAKE_SOURCE_DIR}/platform/core/deterministic_math.h
  ${CMAKE_SOURCE_DIR}/cmake/determinism.cmake)
file(GLOB third_party_patches ${CMAKE_SOURCE_DIR}/scripts/patches/*/*.patch)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${third_party_patches})

varnholt_third_party(bullet bullet_prefix)
add_library(Bullet::Bullet INTERFACE IMPORTED)
set_target_properties(Bullet::Bullet PROPERTIES
  INTERFACE_INCLUDE_DIRECTORIES ${bullet_prefix}/include/bullet
  INTERFACE_LINK_LIBRARIES "${bullet_prefix}/lib/libBulletDynamics.a;${bullet_prefix}/lib/libBulletCollision.a;${bullet_prefix}/lib/libLinearMath.a")
