# SPDX-License-Identifier: GPL-3.0-or-later
# The hardening Debian builds its packages with (dpkg-buildflags on Debian 12):
# stack protector, fortified libc calls, format string checks, read-only
# relocations bound at start, position-independent executables. Release
# builds get them, so the package and a build from source are the same
# program. Sanitizer builds (RelWithDebInfo) stay without: fortified calls
# bypass the sanitizers' interceptors.
include(CheckPIESupported)
check_pie_supported(LANGUAGES CXX)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)

set(release $<CONFIG:Release>)
add_compile_options($<${release}:-fstack-protector-strong> $<${release}:-Wformat>
                    $<${release}:-Werror=format-security>)
# Fortification needs the optimiser; a definition already made elsewhere
# (such as the distribution's CPPFLAGS) is replaced, not redefined.
add_compile_options($<${release}:-U_FORTIFY_SOURCE> $<${release}:-D_FORTIFY_SOURCE=2>)
add_link_options($<${release}:LINKER:-z,relro> $<${release}:LINKER:-z,now>)
unset(release)
