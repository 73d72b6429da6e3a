"""A small reader of packed archives (".vofs") for checking the packer's output.

Written from the format's description alone: it parses the table of contents
with struct, checks every range, list and flag it meets, decodes blocks with
zlib (raw deflate) and the openssl command (AES-256-ECB), and opens encrypted
tables of contents with the public key and Python's pow.
"""
import hashlib
import os
import struct
import subprocess
import zlib

MAGIC = b"VoFS"
VERSION = 0x00010600
UNIT = 32768


class ReaderError(Exception):
    pass


def parse_public_key(block):
    """(modulus, exponent) of a serialised "PUBK" key in the little-endian form."""
    if block[:4] != b"PUBK":
        raise ReaderError("public key: no PUBK magic")
    at, numbers = 4, []
    for _ in range(2):
        count, = struct.unpack_from("<I", block, at)
        digits = block[at + 4:at + 4 + count]
        if len(digits) != count or at + 4 + count >= len(block):
            raise ReaderError("public key: truncated")
        if block[at + 4 + count] == 0:
            raise ReaderError("public key: negative number")
        numbers.append(int.from_bytes(digits, "little"))
        at += 4 + count + 1
    return numbers[0], numbers[1]


def aes_ecb_decrypt(key_text, data):
    if len(data) % 16:
        raise ReaderError("AES stretch of %d bytes is not a multiple of 16" % len(data))
    if not data:
        return b""
    done = subprocess.run(["openssl", "enc", "-d", "-aes-256-ecb", "-nopad", "-K", key_text],
                          input=data, capture_output=True, check=True)
    return done.stdout


def decrypt_toc(stored, public_key):
    n, e = public_key
    width = (n.bit_length() + 7) // 8
    c = int.from_bytes(stored[:width], "little")
    if c >= n:
        raise ReaderError("RSA block not below the modulus")
    m = pow(c, e, n).to_bytes(width, "little")
    header = bytearray(m[:width - 2] + b"\0\0")
    key_text = header[36:100].decode("latin-1")
    header += aes_ecb_decrypt(key_text, stored[width:256])
    size, = struct.unpack_from("<I", header, 100)
    if size < 256 or size > len(stored):
        raise ReaderError("encrypted TOC size %d out of range" % size)
    return bytes(header) + aes_ecb_decrypt(key_text, stored[256:size])


class Archive:
    """One archive. `volume` maps a volume name to that volume's whole bytes."""

    def __init__(self, toc=None, volume=None, public_key=None, writable=None):
        self.volume_source = volume
        self.encrypted = public_key is not None
        if self.encrypted:
            toc = decrypt_toc(toc, public_key)
        if len(toc) < 256 or toc[:4] != MAGIC:
            raise ReaderError("no VoFS header")
        (self.toc_size, version, self.entry_count) = struct.unpack_from("<III", toc, 100)
        if version != VERSION:
            raise ReaderError("version %#x" % version)
        ro_size = self.toc_size - (len(writable) if writable is not None else 0)
        if ro_size < 256 or ro_size > len(toc):
            raise ReaderError("TOC size %d does not fit %d bytes" % (self.toc_size, len(toc)))
        self.toc = toc[:ro_size]
        self.writable = writable if writable is not None else self.toc
        self.key_text = self.toc[36:100].decode("latin-1")
        if len(self.key_text) != 64 or any(c not in "0123456789abcdefABCDEF" for c in self.key_text):
            raise ReaderError("key string is not 64 hexadecimal digits")
        self._check_digest()
        (self.volume_count, self.hash_units, self.block_units, self.split_units) = \
            struct.unpack_from("<HHHH", self.toc, 128)
        (self.o_entries, self.o_attributes, self.o_nodes, self.o_links, self.o_strings,
         self.o_blocks, self.o_volumes, self.o_hashes) = struct.unpack_from("<8I", self.toc, 136)
        if self.entry_count == 0:
            raise ReaderError("no entries")
        self.block_size = self.block_units * UNIT
        self._load()

    # ---------------------------------------------------------- loading

    def _check_digest(self):
        t = self.toc
        if self.encrypted:
            covered = t[0:4] + t[36:126] + t[128:]
        elif self.writable is not self.toc:
            covered = t[0:4] + t[36:] + self.writable
        else:
            covered = t[0:4] + t[36:]
        if hashlib.sha256(covered).digest() != t[4:36]:
            raise ReaderError("TOC digest mismatch")

    def _table(self, data, offset, count, size, what):
        if offset + count * size > len(data):
            raise ReaderError("%s table [%d, +%d x %d) past the TOC" % (what, offset, count, size))
        return [data[offset + i * size:offset + (i + 1) * size] for i in range(count)]

    def _string(self, offset):
        start = self.o_strings + offset
        end = self.toc.find(b"\0", start)
        if start >= len(self.toc) or end < 0:
            raise ReaderError("string at %d runs off the TOC" % offset)
        return self.toc[start:end]

    def _load(self):
        raw = self._table(self.toc, self.o_entries, self.entry_count, 20, "entry")
        self.entries = [struct.unpack("<QIII", r) for r in raw]          # start, node, first block, next dup
        self.attributes = [struct.unpack("<HH", r) for r in
                           self._table(self.writable, self.o_attributes, self.entry_count, 4, "attribute")]
        node_count = max(e[1] for e in self.entries) + 1
        self.nodes = [struct.unpack("<IIIII", r) for r in
                      self._table(self.toc, self.o_nodes, node_count, 20, "node")]  # parent, child, name, size, first
        self.links = [struct.unpack("<II", r) for r in
                      self._table(self.writable, self.o_links, node_count, 8, "link")]
        self.volumes = []
        for r in self._table(self.toc, self.o_volumes, self.volume_count, 16, "volume"):
            size, name, data_offset = struct.unpack("<QII", r)
            name = self._string(name).decode()
            if "/" in name or "\\" in name or ".." in name or not name:
                raise ReaderError("volume name %r is not one plain component" % name)
            if data_offset > size:
                raise ReaderError("volume %s: data offset past its size" % name)
            self.volumes.append((size, name, data_offset))
        hash_size = self.hash_units * UNIT
        self.hash_count = sum(-(-(s - d) // hash_size) for s, _, d in self.volumes) if hash_size else 0
        self.hashes = self._table(self.toc, self.o_hashes, self.hash_count, 32, "hash")
        block_count = max(e[2] + self._block_count(i) for i, e in enumerate(self.entries))
        self.blocks = [struct.unpack("<IHH", r)[:2] for r in
                       self._table(self.toc, self.o_blocks, block_count, 8, "block")]
        self._check_entries()
        self.tree = {}
        self._walk(0, "", 0, set())
        if len(self.tree) != node_count:
            raise ReaderError("%d nodes, %d reached from the root list" % (node_count, len(self.tree)))

    def _block_count(self, entry):
        size = self.nodes[self.entries[entry][1]][3]
        return -(-size // self.block_size)

    def flags(self, entry):
        return self.attributes[entry][1]

    def _check_entries(self):
        for i, (start, node, first_block, next_dup) in enumerate(self.entries):
            volume, flags = self.attributes[i]
            parent, child, name, size, first = self.nodes[node]
            if next_dup >= self.entry_count or first >= self.entry_count:
                raise ReaderError("entry %d: duplicate link out of range" % i)
            if self.entries[first][1] != node:
                raise ReaderError("entry %d: node's first entry belongs to another node" % i)
            if self.links[node][1] != first:
                raise ReaderError("entry %d: a stored archive's patch link is the first entry" % i)
            if flags & 0x20:
                raise ReaderError("entry %d: patched flag in a stored archive" % i)
            chain, at = [first], first
            while self.entries[at][3] != at:
                at = self.entries[at][3]
                if at in chain:
                    raise ReaderError("entry %d: duplicate chain loops" % i)
                chain.append(at)
            if i not in chain:
                raise ReaderError("entry %d: not on its node's duplicate chain" % i)
            if bool(flags & 0x04) != (len(chain) > 1):
                raise ReaderError("entry %d: duplicated flag" % i)
            if flags & 0x02:
                if size or self._block_count(i):
                    raise ReaderError("entry %d: folder with a size" % i)
                continue
            if child != first:
                raise ReaderError("entry %d: file with children" % i)
            if volume >= self.volume_count:
                raise ReaderError("entry %d: volume %d out of range" % (i, volume))
            types = [self.blocks[first_block + b][1] for b in range(self._block_count(i))]
            if any(t not in (0, 4, 7) for t in types):
                raise ReaderError("entry %d: block type outside 0, 4, 7" % i)
            if bool(flags & 0x01) != any(types):
                raise ReaderError("entry %d: transformed flag does not match its blocks" % i)
            vsize, _, data_offset = self.volumes[volume]
            if start < data_offset or start + self.stored_size(i) > vsize:
                raise ReaderError("entry %d: stored bytes outside its volume's data" % i)

    def _walk(self, entry, prefix, depth, seen):
        """Follows one list; the last entry, and only it, is flagged last."""
        while True:
            if entry >= self.entry_count or entry in seen or depth > 64:
                raise ReaderError("list broken at entry %d" % entry)
            seen.add(entry)
            node = self.entries[entry][1]
            parent, child, name, size, first = self.nodes[node]
            if first != entry:
                raise ReaderError("entry %d in a list is not its node's first entry" % entry)
            name = self._string(name).decode("utf-8", "surrogateescape")
            if not name or "/" in name:
                raise ReaderError("entry %d: bad name %r" % (entry, name))
            path = prefix + name
            if path.lower() in (p.lower() for p in self.tree):
                raise ReaderError("%s listed twice" % path)
            self.tree[path] = entry
            if self.flags(entry) & 0x02 and child != first:
                if self.nodes[self.entries[child][1]][0] != entry:
                    raise ReaderError("%s: child's parent field" % path)
                self._walk(child, path + "/", depth + 1, seen)
            following = self.links[node][0]
            last = following == first
            if last != bool(self.flags(entry) & 0x10):
                raise ReaderError("%s: last-sibling flag does not mark the end of its list" % path)
            if last:
                return
            entry = following

    # ---------------------------------------------------------- data

    def stored_size(self, entry):
        n = self._block_count(entry)
        return self.blocks[self.entries[entry][2] + n - 1][0] if n else 0

    def volume_bytes(self, volume):
        size, name, data_offset = self.volumes[volume]
        data = self.volume_source(name, self, volume)
        if len(data) != size:
            raise ReaderError("volume %s holds %d bytes, the TOC says %d" % (name, len(data), size))
        return data

    def decode_entry(self, entry):
        start, node, first_block, _ = self.entries[entry]
        size = self.nodes[node][3]
        data = self.volume_bytes(self.attributes[entry][0])
        out, previous = [], 0
        for b in range(self._block_count(entry)):
            end, kind = self.blocks[first_block + b]
            if end < previous:
                raise ReaderError("block ends go backwards")
            stored = data[start + previous:start + end]
            want = min(self.block_size, size - b * self.block_size)
            if kind == 0:
                plain = stored
            elif kind == 4:
                plain = aes_ecb_decrypt(self.key_text, stored)
            else:
                inflater = zlib.decompressobj(-15)
                plain = inflater.decompress(stored) + inflater.flush()
                if not inflater.eof or inflater.unused_data:
                    raise ReaderError("deflate block without a clean end")
            if len(plain) != want:
                raise ReaderError("block %d decodes to %d bytes, not %d" % (b, len(plain), want))
            out.append(plain)
            previous = end
        return b"".join(out)

    def read(self, path):
        """Bytes of a file; every stored copy must agree."""
        entry = self.tree[path]
        copies, at = [entry], entry
        while self.entries[at][3] != at:
            at = self.entries[at][3]
            copies.append(at)
        contents = {self.decode_entry(c) for c in copies}
        if len(contents) != 1:
            raise ReaderError("%s: copies differ" % path)
        return contents.pop()

    def files(self):
        return {p: e for p, e in self.tree.items() if not self.flags(e) & 0x02}

    def folders(self):
        return {p: e for p, e in self.tree.items() if self.flags(e) & 0x02}

    def check_hashes(self):
        """Indices of hash blocks whose digest differs."""
        hash_size, bad, index = self.hash_units * UNIT, [], 0
        if not hash_size:
            return bad
        for v, (size, _, data_offset) in enumerate(self.volumes):
            data = self.volume_bytes(v)
            for at in range(data_offset, size, hash_size):
                chunk = data[at:at + hash_size]
                if len(chunk) < hash_size:
                    chunk += b"\0"
                if hashlib.sha256(chunk).digest() != self.hashes[index]:
                    bad.append(index)
                index += 1
        return bad


def folder_volumes(folder):
    """Volume source over a folder: whole volume files, or, for split archives,
    the bytes before the data offset from the volume file and the rest from
    its ".%03u" pieces."""
    def source(name, archive, volume):
        size, _, data_offset = archive.volumes[volume]
        split = archive.split_units * UNIT
        if not split:
            with open(os.path.join(folder, name), "rb") as f:
                return f.read()
        head = b""
        if data_offset:
            with open(os.path.join(folder, name), "rb") as f:
                head = f.read()
        stem = name.rsplit(".", 1)[0]
        pieces, k = [], 0
        while os.path.exists(os.path.join(folder, "%s.%03u" % (stem, k))):
            with open(os.path.join(folder, "%s.%03u" % (stem, k)), "rb") as f:
                piece = f.read()
            if len(piece) > split:
                raise ReaderError("piece %d longer than the split size" % k)
            pieces.append(piece)
            k += 1
        if any(len(p) != split for p in pieces[:-1]):
            raise ReaderError("a piece before the last is short")
        return head + b"".join(pieces)
    return source


def open_archive(path, public_key=None, volumes=None):
    """An archive whose TOC starts the file at path; volumes from its folder."""
    with open(path, "rb") as f:
        data = f.read()
    if public_key is None:
        if data[:4] != MAGIC:
            raise ReaderError("%s: no VoFS header" % path)
        data = data[:struct.unpack_from("<I", data, 100)[0]]
    return Archive(data, volumes or folder_volumes(os.path.dirname(path)), public_key)


def nested_volumes(outer, folder):
    """Volume source for an archive stored as files of another archive."""
    def source(name, archive, volume):
        return outer.read(folder + name)
    return source


class Chain:
    """Base archive and patches: a lookup sees the newest archive first, and
    a folder lists the union of its versions."""

    def __init__(self, archives):
        self.archives = archives

    def files(self):
        seen = {}
        for archive in reversed(self.archives):
            for path in archive.files():
                seen.setdefault(path.lower(), (path, archive))
        return {path: archive for path, archive in seen.values()}

    def read(self, path):
        return self.files()[path].read(path)
