#!/usr/bin/env python3
"""Packs fixture trees with scripts/vofs-pack in every form and reads them back
with the separate reader in vofs_reader.py; hash blocks, split pieces and the
signed header are checked against sha256sum, dd, split and openssl."""
import os
import random
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import vofs_reader as vr  # noqa: E402

TOOL = os.path.join(HERE, "..", "..", "scripts", "vofs-pack")
UNIT = 32768


def run_tool(*args, ok=True):
    done = subprocess.run([sys.executable, TOOL, *args], capture_output=True, text=True)
    if ok and done.returncode:
        raise AssertionError("vofs-pack %s failed: %s" % (" ".join(args), done.stderr))
    return done


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def read_file(path):
    with open(path, "rb") as f:
        return f.read()


def make_tree(root, seed=1):
    rng = random.Random(seed)
    text = b"".join(b"line %d of a compressible text file\n" % i for i in range(6000))
    files = {
        "empty.bin": b"",
        "one.bin": b"x",
        "fifteen.bin": bytes(range(15)),
        "sixteen.bin": bytes(range(16)),
        "Upper/Mixed Case.TXT": b"case kept as written\n",
        "data/random.bin": rng.randbytes(3 * UNIT + 100),
        "data/exact.bin": rng.randbytes(2 * UNIT),
        "data/short.bin": rng.randbytes(UNIT - 1),
        "data/text.txt": text,
        "data/deep/er/leaf.txt": text[:5000],
        "zeros.bin": bytes(UNIT + 1),
    }
    for rel, data in files.items():
        write(os.path.join(root, rel), data)
    os.makedirs(os.path.join(root, "empty folder"), exist_ok=True)
    return files


class VofsPack(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.mkdtemp(prefix="vofs-pack-")
        cls.src = os.path.join(cls.tmp, "src")
        cls.files = make_tree(cls.src)
        cls.pem = os.path.join(cls.tmp, "key.pem")
        subprocess.run(["openssl", "genrsa", "-out", cls.pem, "1024"], check=True, capture_output=True)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.tmp)

    def out(self, name):
        folder = tempfile.mkdtemp(dir=self.tmp)
        return os.path.join(folder, name)

    def assert_reads_back(self, archive, files):
        self.assertEqual(sorted(archive.files()), sorted(files))
        for rel, data in files.items():
            self.assertEqual(archive.read(rel), data, rel)
        self.assertEqual(archive.check_hashes(), [])

    def block_types(self, archive, rel):
        entry = archive.tree[rel]
        first = archive.entries[entry][2]
        return [archive.blocks[first + b][1] for b in range(archive._block_count(entry))]

    def test_stored_in_volumes_of_a_chosen_size(self):
        out = self.out("plain.vofs")
        run_tool("pack", self.src, out, "--block-units", "1", "--hash-units", "1",
                 "--volume-size", str(8 * UNIT))
        archive = vr.open_archive(out)
        self.assertGreaterEqual(archive.volume_count, 2)
        self.assert_reads_back(archive, self.files)
        self.assertIn("empty folder", archive.folders())
        self.assertEqual(archive.volumes[0][1], "plain.vofs")
        self.assertEqual(archive.volumes[0][2], archive.toc_size)
        self.assertEqual(archive.volumes[1], (os.path.getsize(os.path.dirname(out) + "/plain_001.vol"),
                                              "plain_001.vol", 0))
        for size, _, data_offset in archive.volumes:
            self.assertLessEqual(size - data_offset, 8 * UNIT)
        self.assertEqual(archive.stored_size(archive.tree["empty.bin"]), 0)

    def test_deflate_and_aes_blocks_by_pattern(self):
        out = self.out("mixed.vofs")
        run_tool("pack", self.src, out, "--block-units", "1", "--type", "*.txt=7", "--type", "data/*=4",
                 "--type", "zeros.bin=7", "--type", "*=4")
        archive = vr.open_archive(out)
        self.assert_reads_back(archive, self.files)
        self.assertEqual(set(self.block_types(archive, "data/text.txt")), {7})
        self.assertEqual(self.block_types(archive, "data/random.bin"), [4, 4, 4, 0])   # 100-byte tail
        self.assertEqual(self.block_types(archive, "data/short.bin"), [0])            # 32767 bytes
        self.assertEqual(self.block_types(archive, "sixteen.bin"), [4])
        self.assertEqual(self.block_types(archive, "fifteen.bin"), [0])
        self.assertEqual(self.block_types(archive, "zeros.bin"), [7, 0])  # one byte does not shrink
        self.assertFalse(archive.flags(archive.tree["fifteen.bin"]) & 0x01)
        self.assertTrue(archive.flags(archive.tree["sixteen.bin"]) & 0x01)
        # An AES block is the ECB encryption of the plain block under the header's key.
        entry = archive.tree["sixteen.bin"]
        start = archive.entries[entry][0]
        stored = archive.volume_bytes(0)[start:start + 16]
        expected = subprocess.run(["openssl", "enc", "-aes-256-ecb", "-nopad", "-K", archive.key_text],
                                  input=bytes(range(16)), capture_output=True, check=True).stdout
        self.assertEqual(stored, expected)

    def test_duplicates_and_cacheable_flags(self):
        out = self.out("dup.vofs")
        run_tool("pack", self.src, out, "--duplicate", "data/*.bin=3", "--duplicate", "one.bin=2",
                 "--cacheable", "*.txt", "--type", "*=7", "--volume-size", str(5 * UNIT))
        archive = vr.open_archive(out)
        self.assert_reads_back(archive, self.files)
        entry = archive.tree["data/random.bin"]
        chain = [entry]
        while archive.entries[chain[-1]][3] != chain[-1]:
            chain.append(archive.entries[chain[-1]][3])
        self.assertEqual(len(chain), 3)
        self.assertEqual(len({(archive.attributes[e][0], archive.entries[e][0]) for e in chain}), 3)
        self.assertTrue(all(archive.flags(e) & 0x04 for e in chain))
        self.assertFalse(archive.flags(archive.tree["fifteen.bin"]) & 0x04)
        self.assertTrue(archive.flags(archive.tree["data/text.txt"]) & 0x08)
        self.assertFalse(archive.flags(archive.tree["one.bin"]) & 0x08)
        self.assertEqual(archive.entry_count, len(archive.tree) + 2 * 3 + 1)

    def test_stacked_patches(self):
        base_src, p1_src, p2_src = (os.path.join(self.tmp, n) for n in ("base", "p1", "p2"))
        base = {"a.txt": b"base a", "dir/b.txt": b"base b", "dir/c.bin": b"base c", "only.txt": b"base only"}
        p1 = {"A.TXT": b"patch one a", "dir/new.txt": b"added by one", "dir/sub/x.bin": b"x" * 70000}
        p2 = {"dir/b.txt": b"patch two b", "dir/sub/x.bin": b"y" * 100}
        for folder, files in ((base_src, base), (p1_src, p1), (p2_src, p2)):
            for rel, data in files.items():
                write(os.path.join(folder, rel), data)
        folder = tempfile.mkdtemp(dir=self.tmp)
        key = "0123456789abcdef" * 4
        run_tool("pack", base_src, folder + "/base.vofs", "--key", key, "--type", "*=4")
        run_tool("pack", p1_src, folder + "/p1.vofs", "--patch", "--key-from", folder + "/base.vofs",
                 "--type", "*=4")
        run_tool("pack", p2_src, folder + "/p2.vofs", "--patch", "--toc-apart", "--type", "*=7")
        archives = [vr.open_archive(folder + "/%s.vofs" % n) for n in ("base", "p1", "p2")]
        self.assertEqual(archives[1].key_text, key)
        chain = vr.Chain(archives)
        expected = dict(base)
        del expected["a.txt"]
        expected.update(p1)
        expected.update(p2)
        self.assertEqual(sorted(p.lower() for p in chain.files()), sorted(p.lower() for p in expected))
        for rel, data in expected.items():
            real = next(p for p in chain.files() if p.lower() == rel.lower())
            self.assertEqual(chain.read(real), data, rel)
        # A patch may not hold an empty folder: refused, nothing written.
        os.makedirs(os.path.join(p2_src, "hollow"))
        done = run_tool("pack", p2_src, folder + "/p3.vofs", "--patch", ok=False)
        self.assertNotEqual(done.returncode, 0)
        self.assertIn("hollow", done.stderr)
        self.assertFalse(os.path.exists(folder + "/p3.vofs"))

    def test_split_pieces_match_split_from_the_data_offset(self):
        for toc in ([], ["--toc-apart"]):
            with self.subTest(toc=toc):
                whole, pieces = self.out("w.vofs"), self.out("w.vofs")
                args = [self.src, "--type", "*.txt=7", "--key", "ab" * 32, "--volume-size", str(5 * UNIT)] + toc
                run_tool("pack", args[0], whole, *args[1:])
                run_tool("pack", args[0], pieces, *args[1:], "--split-units", "1")
                archive = vr.open_archive(pieces)
                self.assertEqual(archive.split_units, 1)
                self.assert_reads_back(archive, self.files)
                reference = vr.open_archive(whole)
                for size, name, data_offset in reference.volumes:
                    cut = tempfile.mkdtemp(dir=self.tmp)
                    subprocess.run("tail -c +%d '%s' | split -d -a 3 -b %d - '%s/%s.'"
                                   % (data_offset + 1, os.path.join(os.path.dirname(whole), name), UNIT,
                                      cut, name.rsplit(".", 1)[0]), shell=True, check=True)
                    made = sorted(os.listdir(cut))
                    self.assertGreater(len(made), 1)
                    for piece in made:
                        self.assertEqual(read_file(os.path.join(cut, piece)),
                                         read_file(os.path.join(os.path.dirname(pieces), piece)), piece)
                    head = os.path.join(os.path.dirname(pieces), name)
                    self.assertEqual(os.path.exists(head), data_offset > 0)

    def test_hash_blocks_match_sha256sum_of_dd_slices(self):
        out = self.out("h.vofs")
        run_tool("pack", self.src, out, "--hash-units", "1", "--type", "*.txt=7")
        archive = vr.open_archive(out)
        size, _, data_offset = archive.volumes[0]
        self.assertNotEqual((size - data_offset) % UNIT, 0)
        for k in range(archive.hash_count):
            at = data_offset + k * UNIT
            count = min(UNIT, size - at)
            pad = "; printf '\\0'" if count < UNIT else ""
            digest = subprocess.run(
                "(dd if='%s' iflag=skip_bytes,count_bytes skip=%d count=%d status=none%s) | sha256sum"
                % (out, at, count, pad), shell=True, check=True, capture_output=True, text=True).stdout.split()[0]
            self.assertEqual(archive.hashes[k].hex(), digest, "hash block %d" % k)
        self.assertEqual(archive.hash_count, -(-(size - data_offset) // UNIT))
        # A flipped data byte shows in exactly its hash block.
        with open(out, "r+b") as f:
            f.seek(data_offset + UNIT + 5)
            byte = f.read(1)
            f.seek(-1, 1)
            f.write(bytes([byte[0] ^ 1]))
        self.assertEqual(vr.open_archive(out).check_hashes(), [1])

    def test_encrypted_table_of_contents(self):
        out, key_block = self.out("enc.vofs"), os.path.join(self.tmp, "key.pubk")
        run_tool("pubkey", self.pem, key_block)
        block = read_file(key_block)
        self.assertEqual(len(block), 526)
        n, e = vr.parse_public_key(block)
        modulus = subprocess.run(["openssl", "rsa", "-in", self.pem, "-noout", "-modulus"],
                                 capture_output=True, text=True, check=True).stdout.strip().split("=")[1]
        self.assertEqual(n, int(modulus, 16))
        self.assertEqual(e, 65537)
        inside = self.out("inside.vofs")
        run_tool("pack", self.src, inside, "--encrypt", self.pem, "--type", "*=7")
        self.assert_reads_back(vr.open_archive(inside, (n, e)), self.files)
        run_tool("pack", self.src, out, "--encrypt", self.pem, "--type", "*=4", "--toc-apart")
        stored = read_file(out)
        self.assertNotEqual(stored[:4], b"VoFS")
        self.assertEqual((len(stored) - 256) % 16, 0)
        archive = vr.Archive(stored, vr.folder_volumes(os.path.dirname(out)), (n, e))
        self.assert_reads_back(archive, self.files)
        # The RSA block is the raw private-key operation on header bytes 0..125.
        header = vr.decrypt_toc(stored, (n, e))[:256]
        self.assertEqual(header[126:128], b"\0\0")
        message = int.from_bytes(header[:126], "little").to_bytes(128, "big")
        # pkeyutl's raw "decrypt" is the bare private-key power m^d mod n.
        signed = subprocess.run(["openssl", "pkeyutl", "-decrypt", "-inkey", self.pem, "-pkeyopt",
                                 "rsa_padding_mode:none"], input=message, capture_output=True, check=True).stdout
        self.assertEqual(signed[::-1], stored[:128])
        # A changed byte of the encrypted body fails the digest.
        with self.assertRaises(vr.ReaderError):
            tampered = bytearray(stored)
            tampered[300] ^= 1
            vr.Archive(bytes(tampered), None, (n, e))

    def test_nested_archive_is_stored_as_is(self):
        inner_src, outer_src = os.path.join(self.tmp, "inner"), os.path.join(self.tmp, "outer")
        inner_files = {"in/one.txt": b"nested one " * 1000, "two.bin": bytes(range(256)) * 300}
        for rel, data in inner_files.items():
            write(os.path.join(inner_src, rel), data)
        write(os.path.join(outer_src, "plain.txt"), b"outer file " * 100)
        os.makedirs(os.path.join(outer_src, "packs"))
        run_tool("pack", inner_src, os.path.join(outer_src, "packs", "inner.vofs"), "--nested",
                 "--type", "*=7", "--block-units", "1")
        out = self.out("outer.vofs")
        run_tool("pack", outer_src, out, "--type", "*=7")
        outer = vr.open_archive(out)
        self.assertEqual(set(self.block_types(outer, "packs/inner.vofs")), {0})
        self.assertEqual(set(self.block_types(outer, "plain.txt")), {7})
        blob = outer.read("packs/inner.vofs")
        toc = blob[:struct.unpack_from("<I", blob, 100)[0]]
        inner = vr.Archive(toc, vr.nested_volumes(outer, "packs/"))
        self.assertEqual(inner.split_units, 0)
        self.assert_reads_back(inner, inner_files)
        done = run_tool("pack", inner_src, self.out("x.vofs"), "--nested", "--split-units", "1", ok=False)
        self.assertIn("nested", done.stderr)

    def test_two_part_form(self):
        out = self.out("disc.vofs")
        ro, rw = out + ".ro", out + ".rw"
        run_tool("pack", self.src, out, "--two-part", ro, rw, "--type", "*.txt=7", "--duplicate", "one.bin=2")
        self.assertFalse(os.path.exists(out))
        ro_bytes, rw_bytes = read_file(ro), read_file(rw)
        archive = vr.Archive(ro_bytes, vr.folder_volumes(os.path.dirname(out)), None, rw_bytes)
        self.assertEqual(archive.toc_size, len(ro_bytes) + len(rw_bytes))
        self.assertEqual(len(rw_bytes), archive.entry_count * 4 + len(archive.nodes) * 8)
        self.assertEqual(archive.volumes[0][1:], ("disc_000.vol", 0))
        self.assert_reads_back(archive, self.files)
        # The writable part is covered by the digest.
        with self.assertRaises(vr.ReaderError):
            vr.Archive(ro_bytes, None, None, rw_bytes[:-1] + bytes([rw_bytes[-1] ^ 0x10]))

    def test_output_is_deterministic(self):
        outputs = []
        for _ in range(2):
            out = self.out("same.vofs")
            run_tool("pack", self.src, out, "--type", "*=7", "--type", "*.bin=4", "--volume-size",
                     str(4 * UNIT), "--duplicate", "*.txt=2", "--encrypt", self.pem)
            folder = os.path.dirname(out)
            outputs.append({name: read_file(os.path.join(folder, name)) for name in os.listdir(folder)})
        self.assertEqual(outputs[0], outputs[1])
        self.assertGreater(len(outputs[0]), 1)

    def test_bad_input_is_refused_with_a_message(self):
        loop = os.path.join(self.tmp, "loop")
        write(os.path.join(loop, "inner", "f.txt"), b"f")
        os.symlink("..", os.path.join(loop, "inner", "up"))
        clash = os.path.join(self.tmp, "clash")
        write(os.path.join(clash, "Name.txt"), b"1")
        write(os.path.join(clash, "name.TXT"), b"2")
        empty = os.path.join(self.tmp, "nothing")
        os.makedirs(empty, exist_ok=True)
        big = os.path.join(self.tmp, "big.pem")
        subprocess.run(["openssl", "genrsa", "-out", big, "2048"], check=True, capture_output=True)
        cases = [
            ([self.src, "--key", "xyz"], "64 hexadecimal"),
            ([self.src, "--key", "g" * 64], "64 hexadecimal"),
            ([self.src, "--type", "*=5"], "0, 4 and 7"),
            ([self.src, "--type", "nothing"], "PATTERN=VALUE"),
            ([self.src, "--duplicate", "*=1"], "at least 2"),
            ([self.src, "--encrypt", big], "1024-bit"),
            ([self.src, "--encrypt", self.src + "/one.bin"], "PEM"),
            ([self.src, "--volume-size", "1000"], "exceed the volume size"),
            ([self.src, "--key-from", self.src + "/one.bin"], "not a plain archive"),
            ([clash], "letter case"),
            ([loop], "link back"),
            ([empty], "at least one entry"),
            ([self.src + "/missing"], "not a folder"),
            ([self.src, "--block-units", "0"], "block-units"),
        ]
        for args, message in cases:
            with self.subTest(args=args[1:] or args):
                out = self.out("bad.vofs")
                done = run_tool("pack", args[0], out, *args[1:], ok=False)
                self.assertNotEqual(done.returncode, 0)
                self.assertIn(message, done.stderr)
                self.assertEqual(os.listdir(os.path.dirname(out)), [])

    def test_reader_refuses_damaged_tables(self):
        out = self.out("r.vofs")
        run_tool("pack", self.src, out)
        good = read_file(out)
        size = struct.unpack_from("<I", good, 100)[0]
        for at in (0, 40, 104, 200, 300, size - 1):
            bad = bytearray(good[:size])
            bad[at] ^= 0x20
            with self.subTest(byte=at), self.assertRaises(vr.ReaderError):
                vr.Archive(bytes(bad), None)
        bad = bytearray(good[:size])
        bad[4:36] = bytes(32)  # the digest itself is not covered: only a matching digest passes
        with self.assertRaises(vr.ReaderError):
            vr.Archive(bytes(bad), None)


if __name__ == "__main__":
    unittest.main()
