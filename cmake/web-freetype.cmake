# FreeType for the web build, from the same Debian source as the FreeType the
# Linux renderer links (the version of libfreetype-dev installed here, with
# Debian's patches), configured as Debian configures it for these faces: the
# text of a readout is then rasterized to the same coverage, pixel for pixel,
# by both renderers. The source is fetched once into the build folder with
# apt-get source, reading Debian's source lists into a folder of its own (the
# machine's package lists are left as they are).
execute_process(COMMAND dpkg-query -W [=[-f=${Version}]=] libfreetype-dev
                OUTPUT_VARIABLE COCKPIT_FREETYPE_VERSION RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR COCKPIT_FREETYPE_VERSION STREQUAL "")
  message(FATAL_ERROR "libfreetype-dev is not installed: the web build takes the same FreeType as the Linux "
                      "renderer (scripts/setup.sh installs it)")
endif()
set(deps ${CMAKE_BINARY_DIR}/deps)
string(REGEX REPLACE "-[^-]*$" "" upstream ${COCKPIT_FREETYPE_VERSION})   # 2.12.1+dfsg-5+deb12u4 -> 2.12.1+dfsg
set(COCKPIT_FREETYPE_SOURCE ${deps}/freetype-${upstream})
set(stamp ${deps}/freetype-${COCKPIT_FREETYPE_VERSION}.fetched)
if(NOT EXISTS ${stamp})
  find_program(DPKG_SOURCE dpkg-source)
  if(NOT DPKG_SOURCE)
    message(FATAL_ERROR "dpkg-source not found: install the Debian package dpkg-dev")
  endif()
  execute_process(COMMAND sh -c ". /etc/os-release && echo $VERSION_CODENAME" OUTPUT_VARIABLE codename
                  OUTPUT_STRIP_TRAILING_WHITESPACE)
  file(REMOVE_RECURSE ${deps}/apt ${COCKPIT_FREETYPE_SOURCE})
  file(MAKE_DIRECTORY ${deps}/apt/lists/partial)
  file(WRITE ${deps}/apt/sources.list
       "deb-src http://deb.debian.org/debian ${codename} main\n"
       "deb-src http://deb.debian.org/debian ${codename}-updates main\n"
       "deb-src http://deb.debian.org/debian-security ${codename}-security main\n")
  set(apt -o Dir::Etc::SourceList=${deps}/apt/sources.list -o Dir::Etc::SourceParts=${deps}/apt/none
          -o Dir::State::Lists=${deps}/apt/lists -o Debug::NoLocking=1 -q)
  message(STATUS "Fetching Debian's FreeType source ${COCKPIT_FREETYPE_VERSION} for the web build")
  execute_process(COMMAND apt-get ${apt} update RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE err)
  if(status EQUAL 0)
    execute_process(COMMAND apt-get ${apt} source freetype=${COCKPIT_FREETYPE_VERSION}
                    WORKING_DIRECTORY ${deps} RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE err)
  endif()
  if(NOT status EQUAL 0 OR NOT EXISTS ${COCKPIT_FREETYPE_SOURCE}/CMakeLists.txt)
    message(FATAL_ERROR "could not fetch Debian's source of freetype ${COCKPIT_FREETYPE_VERSION} "
                        "(apt-get source, from deb.debian.org) into ${deps}: ${err}")
  endif()
  file(REMOVE_RECURSE ${deps}/apt)
  file(TOUCH ${stamp})
endif()

# Debian builds it without bzip2, HarfBuzz and Brotli; the faces drawn here
# are plain TrueType files, which need neither zlib nor libpng either.
foreach(part ZLIB BZIP2 PNG HARFBUZZ BROTLI)
  set(FT_DISABLE_${part} ON CACHE BOOL "" FORCE)
endforeach()
add_subdirectory(${COCKPIT_FREETYPE_SOURCE} ${CMAKE_BINARY_DIR}/freetype EXCLUDE_FROM_ALL)
# Its own code, not held to this project's warnings.
set_property(TARGET freetype PROPERTY COMPILE_OPTIONS -w)
