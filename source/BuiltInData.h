#pragma once

// Blocks the build links into the program (cmake/DiscArchive.cmake): the disc
// archive's table of contents in its read-only and writable parts, and the
// serialised public key ("PUBK") of its signed archives. Each size is in bytes.
extern "C" {
extern const unsigned char binary_disc_vofs_ro_data[];
extern const unsigned int binary_disc_vofs_ro_size;
// Written when patches are applied over the disc archive.
extern unsigned char binary_disc_vofs_rw_data[];
extern const unsigned int binary_disc_vofs_rw_size;
extern const unsigned char binary_rsa_key_ro_data[];
extern const unsigned int binary_rsa_key_ro_size;
}
