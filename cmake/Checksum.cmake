# Writes <file>.sha256 beside a file in sha256sum's format, so `sha256sum -c` checks it there.
# Usage: cmake -DFILE=<path> -P cmake/Checksum.cmake
file(SHA256 "${FILE}" hash)
get_filename_component(name "${FILE}" NAME)
file(WRITE "${FILE}.sha256" "${hash}  ${name}\n")
