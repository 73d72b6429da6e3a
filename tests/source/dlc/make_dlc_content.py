#!/usr/bin/env python3
"""Builds downloadable-content folders and the package table that describes
them, and writes what an independent reading of the table says the handler
must find: every package's state bits and record fields after a first scan.

usage: make_dlc_content.py <disc root>

Writes <disc root>/table.bin, <disc root>/expected.txt, <disc root>/hashes.txt
the folders <disc root>/download/... and <disc root>/mismatch/..., and an
intact copy of the damaged archive of beta in <disc root>/fixed/beta.vofs.
"""
import hashlib
import os
import struct
import sys

DIGESTED = 131072
AVAILABLE, AVAILABILITY_CHANGED, DAMAGED, DAMAGE_CHANGED = 1, 2, 8, 16


def name_hash(name):
    h = 5381
    for b in name.encode()[:260]:
        if 65 <= b <= 90:
            b += 32
        h = (b ^ (h * 33)) & 0xFFFFFFFF
    return h


def payload(seed, size):
    out = bytearray()
    block = seed.encode()
    while len(out) < size:
        block = hashlib.sha256(block).digest()
        out += block
    return bytes(out[:size])


class Table:
    def __init__(self):
        self.archives = []  # (name hash, package hash, identifier, content, language, file index)
        self.files = []  # (name hash, digest)

    def add(self, stem, folder, identifier, content, language, file_name, data, file_index=None):
        if file_index is None:
            file_index = len(self.files)
            self.files.append((name_hash(file_name), hashlib.sha256(data[:DIGESTED]).digest()))
        self.archives.append((name_hash(stem), name_hash(folder), identifier, content, language, file_index))

    def pack(self):
        out = struct.pack('<I', len(self.archives))
        for name, package, identifier, content, language, index in self.archives:
            out += struct.pack('<III5xBBB', name, package, identifier, content, language, index)
        out += struct.pack('<III5xBBB', 0, 0, 0, 0, 0, len(self.files))
        for name, digest in self.files:
            out += struct.pack('<I', name) + digest
        return out


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, 'wb') as f:
        f.write(data)


def main(root):
    table = Table()
    expected = {}
    # What the table promises and what lies on disc differ on purpose; the
    # state follows from comparing the two here, not from the handler's rules.
    def package(folder, on_disc_folder, identifier, content, language, archives, extra_files=()):
        """archives: (file name, table bytes, disc bytes or None, own package folder)."""
        for file_name, table_bytes, disc_bytes, owner in archives:
            stem = file_name[:-5]
            if owner == folder:
                table.add(stem, folder, identifier, content, language, file_name, table_bytes)
            if disc_bytes is not None:
                write(os.path.join(root, 'download', on_disc_folder, file_name), disc_bytes)
        for name, data in extra_files:
            write(os.path.join(root, 'download', on_disc_folder, name), data)

    def state_of(folder, archives):
        damaged = False
        for file_name, table_bytes, disc_bytes, owner in archives:
            if disc_bytes is None:
                continue
            if owner != folder:
                damaged = True
            elif hashlib.sha256(disc_bytes[:DIGESTED]).digest() != hashlib.sha256(table_bytes[:DIGESTED]).digest():
                damaged = True
        return DAMAGED | DAMAGE_CHANGED if damaged else AVAILABLE | AVAILABILITY_CHANGED

    big = payload('alpha-main', DIGESTED + 5000)
    big_damaged_late = big[:DIGESTED] + b'\0' * 5000
    alpha = [('Alpha.vofs', big, big_damaged_late, 'Alpha'),
             ('alpha_cars.vofs', payload('cars', 3000), payload('cars', 3000), 'Alpha'),
             ('alpha_tracks.vofs', payload('tracks', 70000), payload('tracks', 70000), 'Alpha')]
    # The folder is listed as "ALPHA" on disc: names match without case.
    package('Alpha', 'ALPHA', 0x1001, 3, 255, alpha, [('readme.txt', b'not an archive')])
    expected['ALPHA'] = dict(state=state_of('Alpha', alpha), packageIdentifier=0x1001, contentNumber=3,
                             languageNumber=-1, mainArchive=True, furtherArchives=2)

    beta_table = payload('beta', 4000)
    beta = [('beta.vofs', beta_table, beta_table[:-1] + b'X', 'beta')]
    package('beta', 'beta', 0x2002, 4, 2, beta)
    write(os.path.join(root, 'fixed', 'beta.vofs'), beta_table)  # what the table describes
    expected['beta'] = dict(state=state_of('beta', beta), packageIdentifier=0x2002, contentNumber=4,
                            languageNumber=2, mainArchive=True, furtherArchives=0)

    gamma_table = payload('gamma', 9000)
    gamma = [('gamma.vofs', gamma_table, gamma_table[:6000], 'gamma')]  # truncated
    package('gamma', 'gamma', 0x3003, 5, 0, gamma)
    expected['gamma'] = dict(state=state_of('gamma', gamma), packageIdentifier=0x3003, contentNumber=5,
                             languageNumber=0, mainArchive=True, furtherArchives=0)

    # delta holds an archive the table gives to Alpha.
    delta_main = payload('delta', 100)
    delta = [('delta.vofs', delta_main, delta_main, 'delta'),
             ('alpha_cars.vofs', payload('cars', 3000), payload('cars', 3000), 'Alpha')]
    package('delta', 'delta', 0x4004, 6, 1, delta[:1])
    write(os.path.join(root, 'download', 'delta', 'alpha_cars.vofs'), payload('cars', 3000))
    expected['delta'] = dict(state=state_of('delta', delta), packageIdentifier=0x4004, contentNumber=6,
                             languageNumber=1, damagedOnly=True)

    many = [('many.vofs', payload('many', 10), payload('many', 10), 'many')]
    many += [('many_%02d.vofs' % i, payload('m%d' % i, 10), payload('m%d' % i, 10), 'many') for i in range(12)]
    package('many', 'many', 0x5005, 7, 255, many)
    expected['many'] = dict(state=state_of('many', many), packageIdentifier=0x5005, contentNumber=7,
                            languageNumber=-1, mainArchive=True, furtherArchives=10)

    # A package whose archive record points past the file records.
    table.add('epsilon', 'epsilon', 0x6006, 8, 255, 'epsilon.vofs', b'', file_index=200)
    write(os.path.join(root, 'download', 'epsilon', 'epsilon.vofs'), payload('eps', 10))
    expected['epsilon'] = dict(state=DAMAGED | DAMAGE_CHANGED, packageIdentifier=0x6006, contentNumber=8,
                               languageNumber=-1, damagedOnly=True)

    # A known package folder hidden by its leading dot, and an unknown one.
    hidden = payload('hidden', 50)
    table.add('.hidden', '.hidden', 0x7007, 9, 255, '.hidden.vofs', hidden)
    write(os.path.join(root, 'download', '.hidden', '.hidden.vofs'), hidden)
    write(os.path.join(root, 'download', 'unknown', 'unknown.vofs'), payload('unknown', 50))
    # An empty known folder gives no entry.
    table.add('zeta', 'zeta', 0x8008, 10, 255, 'zeta.vofs', payload('zeta', 5))
    os.makedirs(os.path.join(root, 'download', 'zeta'), exist_ok=True)

    # A second content folder whose only package has an archive whose full
    # name is not the one its file record names: the scan fails.
    mismatch = payload('mm', 64)
    table.files.append((name_hash('other_name.vofs'), hashlib.sha256(mismatch).digest()))
    table.archives.append((name_hash('mm'), name_hash('mm'), 0x9009, 11, 255, len(table.files) - 1))
    write(os.path.join(root, 'mismatch', 'mm', 'mm.vofs'), mismatch)

    packed = table.pack()
    assert len(packed) == 24 + 20 * len(table.archives) + 36 * len(table.files)
    write(os.path.join(root, 'table.bin'), packed)
    # One line per package: folder, state, identifier, content number,
    # language number, main archive recorded (1/0), further archives; the
    # last two are -1 for damaged packages, whose recorded paths depend on
    # the order of the folder listing.
    with open(os.path.join(root, 'expected.txt'), 'w') as f:
        for folder in sorted(expected):
            e = expected[folder]
            main_archive = -1 if e.get('damagedOnly') else int(e['mainArchive'])
            further = -1 if e.get('damagedOnly') else e['furtherArchives']
            f.write('%s %d %d %d %d %d %d\n' % (folder, e['state'], e['packageIdentifier'], e['contentNumber'],
                                               e['languageNumber'], main_archive, further))
    with open(os.path.join(root, 'hashes.txt'), 'w') as f:
        for name in ['', 'Alpha', 'alpha', 'ALPHA_CARS.vofs', 'download', 'a' * 300, 'Zeta_01.VOFS', '~!@#$%^&*()']:
            f.write('%s %d\n' % (name, name_hash(name)))


if __name__ == '__main__':
    main(sys.argv[1])
