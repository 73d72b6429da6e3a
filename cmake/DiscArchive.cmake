# The built-in disc archive: the bundle's data root (TZ_DATA_ROOT, assembled
# from data/ by cmake/DataRoot.cmake, which comes first) packed at build time
# into a two-part table of contents and its volume, with an RSA key pair made
# in the build tree (the private key never enters the repository). The two parts and the "PUBK" block
# are assembled into tz_disc_blobs as binary_disc_vofs_ro_data,
# binary_disc_vofs_rw_data (writable: patching writes it) and
# binary_rsa_key_ro_data, each with a u32 <name>_size beside it.
# Repacking runs only when the data root is assembled anew (or the packer
# changes).

enable_language(ASM)

set(TZ_DISC_DIR "${CMAKE_BINARY_DIR}/disc")
set(TZ_DISC_KEY "${TZ_DISC_DIR}/rsa_key.pem")
set(TZ_DISC_PUBK "${TZ_DISC_DIR}/rsa_key.pubk")
set(TZ_DISC_RO "${TZ_DISC_DIR}/disc.ro")
set(TZ_DISC_RW "${TZ_DISC_DIR}/disc.rw")
set(TZ_DISC_VOLUME "${TZ_DISC_DIR}/disc_000.vol")
set(TZ_DISC_PACKER "${CMAKE_SOURCE_DIR}/scripts/vofs-pack")
file(MAKE_DIRECTORY "${TZ_DISC_DIR}")

add_custom_command(OUTPUT "${TZ_DISC_KEY}"
  COMMAND openssl genrsa -out "${TZ_DISC_KEY}" 1024
  COMMENT "Making the disc archive's RSA key pair"
  VERBATIM)
add_custom_command(OUTPUT "${TZ_DISC_PUBK}"
  COMMAND /usr/bin/python3 "${TZ_DISC_PACKER}" pubkey "${TZ_DISC_KEY}" "${TZ_DISC_PUBK}"
  DEPENDS "${TZ_DISC_KEY}" "${TZ_DISC_PACKER}"
  VERBATIM)
# Every file deflated (one that does not shrink stays stored); 131072-byte
# blocks and 8 MiB hash blocks as the compiled-in archive uses.
add_custom_command(OUTPUT "${TZ_DISC_RO}" "${TZ_DISC_RW}" "${TZ_DISC_VOLUME}"
  COMMAND "${CMAKE_COMMAND}" -E rm -f "${TZ_DATA_ROOT}/disc_000.vol"
  COMMAND /usr/bin/python3 "${TZ_DISC_PACKER}" pack "${TZ_DATA_ROOT}" "${TZ_DISC_DIR}/disc.vofs"
          --two-part "${TZ_DISC_RO}" "${TZ_DISC_RW}" --block-units 4 --hash-units 256 --type "*=7"
  DEPENDS "${TZ_RESOURCES_STAMP}" "${TZ_DISC_PACKER}"
  COMMENT "Packing the data root into the disc archive"
  VERBATIM)
add_custom_target(tz_disc_pack DEPENDS "${TZ_DISC_RO}" "${TZ_DISC_RW}" "${TZ_DISC_VOLUME}" "${TZ_DISC_PUBK}")
# The volume lies in the data root, where the storage system opens it beside
# the loose files; packing removes it first so that it never packs itself.
add_custom_command(OUTPUT "${TZ_DATA_ROOT}/disc_000.vol"
  COMMAND "${CMAKE_COMMAND}" -E copy "${TZ_DISC_VOLUME}" "${TZ_DATA_ROOT}/disc_000.vol"
  DEPENDS "${TZ_DISC_VOLUME}" "${TZ_RESOURCES_STAMP}"
  VERBATIM)
add_custom_target(tz_disc_volume DEPENDS "${TZ_DATA_ROOT}/disc_000.vol")

function(tz_disc_blob out section symbol file)
  string(APPEND ${out}
    "    .section ${section}\n"
    "    .balign 16\n"
    "    .globl ${symbol}_data\n"
    "    .type ${symbol}_data, @object\n"
    "${symbol}_data:\n"
    "    .incbin \"${file}\"\n"
    ".L${symbol}_end:\n"
    "    .size ${symbol}_data, .L${symbol}_end - ${symbol}_data\n"
    "    .section .rodata\n"
    "    .balign 4\n"
    "    .globl ${symbol}_size\n"
    "    .type ${symbol}_size, @object\n"
    "${symbol}_size:\n"
    "    .long .L${symbol}_end - ${symbol}_data\n"
    "    .size ${symbol}_size, 4\n")
  set(${out} "${${out}}" PARENT_SCOPE)
endfunction()

set(tz_disc_asm "")
tz_disc_blob(tz_disc_asm ".rodata.disc,\"a\"" binary_disc_vofs_ro "${TZ_DISC_RO}")
tz_disc_blob(tz_disc_asm ".data.disc,\"aw\"" binary_disc_vofs_rw "${TZ_DISC_RW}")
tz_disc_blob(tz_disc_asm ".rodata.disc,\"a\"" binary_rsa_key_ro "${TZ_DISC_PUBK}")
string(APPEND tz_disc_asm "    .section .note.GNU-stack,\"\",@progbits\n")
file(CONFIGURE OUTPUT "${TZ_DISC_DIR}/DiscBlobs.S" CONTENT "${tz_disc_asm}")

add_library(tz_disc_blobs OBJECT "${TZ_DISC_DIR}/DiscBlobs.S")
set_source_files_properties("${TZ_DISC_DIR}/DiscBlobs.S" PROPERTIES
  OBJECT_DEPENDS "${TZ_DISC_RO};${TZ_DISC_RW};${TZ_DISC_PUBK}")
add_dependencies(tz_disc_blobs tz_disc_pack)

if(TZ_TESTS)
  # The engine's tests mount the packed archive as the game will.
  if(TARGET vorn_tests)
    add_dependencies(vorn_tests tz_disc_pack)
  endif()
  add_test(NAME shell.disc_symbols
           COMMAND sh "${CMAKE_SOURCE_DIR}/tests/shell/disc_symbols_test.sh" "$<TARGET_FILE:tzk4>" "${TZ_DISC_DIR}")
endif()
