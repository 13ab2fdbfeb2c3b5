#!/usr/bin/env python3
"""Checks the shipped exe: 64-bit, GUI subsystem, no resources, only system DLLs imported."""
import struct
import sys

# DLLs every Windows installation has; anything else (a compiler runtime such
# as libstdc++-6.dll or libwinpthread-1.dll) would have to ship beside the exe.
SYSTEM_DLLS = {"kernel32.dll", "msvcrt.dll", "user32.dll", "gdi32.dll", "comdlg32.dll",
               "advapi32.dll", "ntdll.dll"}
IMAGE_FILE_MACHINE_AMD64 = 0x8664
PE32_PLUS = 0x20B
SUBSYSTEM_WINDOWS_GUI = 2
DIRECTORY_IMPORT, DIRECTORY_RESOURCE = 1, 2


def read_c_string(data, offset):
    end = data.index(b"\0", offset)
    return data[offset:end].decode("ascii")


def check(path):
    data = open(path, "rb").read()
    problems = []
    if data[:2] != b"MZ":
        return [f"{path}: not an MZ executable"]
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    if data[pe:pe + 4] != b"PE\0\0":
        return [f"{path}: no PE signature"]
    machine, section_count = struct.unpack_from("<HH", data, pe + 4)
    optional_size = struct.unpack_from("<H", data, pe + 20)[0]
    optional = pe + 24
    magic = struct.unpack_from("<H", data, optional)[0]
    if machine != IMAGE_FILE_MACHINE_AMD64 or magic != PE32_PLUS:
        problems.append(f"not a 64-bit image (machine {machine:#x}, magic {magic:#x})")
    subsystem = struct.unpack_from("<H", data, optional + 68)[0]
    if subsystem != SUBSYSTEM_WINDOWS_GUI:
        problems.append(f"subsystem is {subsystem}, not the GUI subsystem (2)")
    directories = optional + 112

    def directory(index):
        return struct.unpack_from("<II", data, directories + 8 * index)

    sections = []
    table = optional + optional_size
    for i in range(section_count):
        name, vsize, vaddr, rawsize, rawptr = struct.unpack_from("<8sIIII", data, table + 40 * i)
        sections.append((name.rstrip(b"\0").decode(), vaddr, max(vsize, rawsize), rawptr))

    def file_offset(rva):
        for _, vaddr, size, rawptr in sections:
            if vaddr <= rva < vaddr + size:
                return rva - vaddr + rawptr
        raise ValueError(f"RVA {rva:#x} is in no section")

    if directory(DIRECTORY_RESOURCE) != (0, 0) or any(s[0] == ".rsrc" for s in sections):
        problems.append("the image carries resources (icon, version record or manifest)")

    imports = []
    rva, _ = directory(DIRECTORY_IMPORT)
    if rva:
        entry = file_offset(rva)
        while True:
            name_rva = struct.unpack_from("<I", data, entry + 12)[0]
            if name_rva == 0:
                break
            imports.append(read_c_string(data, file_offset(name_rva)))
            entry += 20
    foreign = [dll for dll in imports if dll.lower() not in SYSTEM_DLLS]
    if foreign:
        problems.append(f"imports DLLs that are not part of Windows: {', '.join(foreign)}")
    print(f"{path}: subsystem {subsystem}, sections {[s[0] for s in sections]}, imports {imports}")
    return problems


if __name__ == "__main__":
    problems = check(sys.argv[1])
    for problem in problems:
        print("FAIL:", problem)
    sys.exit(1 if problems else 0)
