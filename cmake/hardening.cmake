# hardening.cmake -- an optimised native build hardened as Debian's hardening=+all builds it:
# stack protector, fortified C library calls, PIE, full RELRO, stack clash protection
#
# Left out where the flags are someone else's or the build is not one a player runs: flags from
# the environment (a Debian package's build, whose dpkg-buildflags bring the same), the sanitised
# and fuzzing builds (fortified calls would hide accesses from the sanitizers, which check more),
# the browser's and any cross build.
option(TARVENNA_HARDEN "Harden optimised builds (Release, RelWithDebInfo, MinSizeRel) as Debian's hardening=+all does" ON)

# A function, so that its names stay its own; the options it adds are the folder's all the same.
function(tarvenna_harden)
  # CMake takes CFLAGS, CXXFLAGS and LDFLAGS into its own flags at the first configure only, so
  # whether they were there is kept from then on.
  if(NOT DEFINED CACHE{TARVENNA_FLAGS_FROM_ENVIRONMENT})
    set(given OFF)
    foreach(variable CFLAGS CXXFLAGS LDFLAGS)
      if(DEFINED ENV{${variable}})
        set(given ON)
      endif()
    endforeach()
    set(TARVENNA_FLAGS_FROM_ENVIRONMENT ${given} CACHE INTERNAL "CFLAGS, CXXFLAGS or LDFLAGS were set at the first configure")
  endif()

  get_property(multi_config GLOBAL PROPERTY GENERATOR_IS_MULTI_CONFIG)
  if(NOT TARVENNA_HARDEN)
    set(why "TARVENNA_HARDEN is off")
  elseif(TARVENNA_FLAGS_FROM_ENVIRONMENT)
    set(why "the environment gave the flags")
  elseif(TARVENNA_SANITIZE OR TARVENNA_FUZZ)
    set(why "the sanitizers are on")
  elseif(EMSCRIPTEN)
    set(why "the browser's build")
  elseif(CMAKE_CROSSCOMPILING)
    set(why "a cross build")
  elseif(NOT multi_config AND NOT CMAKE_BUILD_TYPE MATCHES "^(Release|RelWithDebInfo|MinSizeRel)$")
    set(why "a ${CMAKE_BUILD_TYPE} build is not an optimised one")
  endif()
  if(DEFINED why)
    message(STATUS "Not hardened: ${why}")
    return()
  endif()

  include(CheckCXXCompilerFlag)
  include(CheckCXXSourceCompiles)
  include(CheckPIESupported)
  set(optimised $<CONFIG:Release,RelWithDebInfo,MinSizeRel>)
  set(features "")

  check_cxx_compiler_flag(-fstack-protector-strong TARVENNA_HAS_STACK_PROTECTOR)
  if(TARVENNA_HAS_STACK_PROTECTOR)
    add_compile_options($<${optimised}:-fstack-protector-strong>)
    string(APPEND features " stack-protector")
  endif()
  check_cxx_compiler_flag(-fstack-clash-protection TARVENNA_HAS_STACK_CLASH)
  if(TARVENNA_HAS_STACK_CLASH)
    add_compile_options($<${optimised}:-fstack-clash-protection>)
    string(APPEND features " stack-clash")
  endif()
  add_compile_options($<${optimised}:-Wformat> $<${optimised}:-Werror=format-security>)

  # Fortified calls need the optimiser, and a second definition would only be warned of: none
  # where the flags, or the compiler as some distributions' do, define it already.
  set(CMAKE_REQUIRED_FLAGS -O2)
  set(CMAKE_REQUIRED_QUIET ON)
  check_cxx_source_compiles("#ifdef _FORTIFY_SOURCE\n#error defined\n#endif\nint main() {}" TARVENNA_FORTIFY_UNDEFINED)
  set(given_flags "${CMAKE_CXX_FLAGS} ${CMAKE_CXX_FLAGS_RELEASE} ${CMAKE_CXX_FLAGS_RELWITHDEBINFO} ${CMAKE_CXX_FLAGS_MINSIZEREL}")
  if(TARVENNA_FORTIFY_UNDEFINED AND NOT given_flags MATCHES "_FORTIFY_SOURCE")
    add_compile_definitions($<${optimised}:_FORTIFY_SOURCE=2>)
    string(APPEND features " fortify")
  endif()

  # Position-independent executables, every object compiled for one (-fPIE): also the static
  # libraries', which go only into executables, where -fPIC would keep the compiler from inlining
  # their functions into each other.
  check_pie_supported(LANGUAGES CXX)
  if(CMAKE_CXX_LINK_PIE_SUPPORTED)
    set(type $<TARGET_PROPERTY:TYPE>)
    set(executable $<STREQUAL:${type},EXECUTABLE>)
    add_compile_options($<$<AND:${optimised},$<OR:${executable},$<STREQUAL:${type},STATIC_LIBRARY>>>:-fPIE>)
    add_link_options($<$<AND:${optimised},${executable}>:-pie>)
    string(APPEND features " PIE")
  endif()

  # Full RELRO: every relocation made at the start, and the tables made read-only after it.
  add_link_options($<${optimised}:-Wl,-z,relro,-z,now>)
  string(APPEND features " relro bindnow")

  message(STATUS "Hardened when optimised:${features}")
endfunction()
tarvenna_harden()
