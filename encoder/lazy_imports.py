#!/usr/bin/env python3
# Writes lazy_imports.inc and lazy_imports.cmake for linking the encoder with the static FFmpeg
# libraries: every function those libraries take from an outside library (x264, librsvg,
# gnutls, ...) is listed with the library that defines it, so the program can load that library
# at the function's first call instead of at start-up. Libraries whose data the FFmpeg code reads
# directly (a table, a variable) cannot wait and stay linked as usual, unless lazy_imports.cpp
# provides that data itself (PROVIDED_DATA).
#
#   encoder/lazy_imports.py [OUTPUT_FOLDER]
#
# Run it again after the system's FFmpeg packages change (the program then fails to link while a
# function is missing from the list). Needs gcc, pkg-config, nm and readelf.
import os
import re
import subprocess
import sys
import tempfile

ARCHIVES = ["avformat", "avcodec", "swresample", "avutil"]
# Loaded at start-up anyway, or too small to be worth waiting for.
ALWAYS_LINKED = {"libc.so.6", "libm.so.6", "libz.so.1", "libbz2.so.1.0", "liblzma.so.5", "libstdc++.so.6",
                 "libgcc_s.so.1", "libpthread.so.0", "libdl.so.2", "libatomic.so.1", "ld-linux-x86-64.so.2"}
# lazy_imports.cpp defines these itself: librabbitmq's empty values and libxml2's allocator
# variables (forwarding to the library's own), so neither library (nor OpenSSL and ICU behind them)
# is mapped at start-up.
PROVIDED_DATA = {"amqp_empty_bytes", "amqp_empty_table", "xmlFree", "xmlRealloc"}


def run(*args):
    return subprocess.run(args, check=True, capture_output=True, text=True).stdout


def shared_link_flags():
    """The archives' outside libraries as link flags, naming the file where no -dev link exists."""
    flags = run("pkg-config", "--static", "--libs-only-l", *("lib" + a for a in ARCHIVES)).split()
    libdir = run("pkg-config", "--variable=libdir", "libavutil").strip()
    result = []
    for flag in flags:
        name = flag[2:]
        if name in ARCHIVES or flag in result:
            continue
        if name == "ssh":  # Debian's libssh-gcrypt keeps the -dev name of libssh
            name = "ssh-gcrypt"
        dev = os.path.join(libdir, "lib" + name + ".so")
        if os.path.exists(dev) or name in ("m", "pthread", "dl", "c"):
            result.append("-l" + name)
            continue
        versions = sorted(f for f in os.listdir(libdir) if f.startswith("lib" + name + ".so."))
        if not versions:
            sys.exit("no shared library for -l" + name)
        result.append("-l:" + min(versions, key=len))
    return result


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    with tempfile.TemporaryDirectory() as tmp:
        src = os.path.join(tmp, "main.c")
        exe = os.path.join(tmp, "whole")
        with open(src, "w") as f:
            f.write("int main(void) { return 0; }\n")
        # Every object of the archives, so the list covers whatever the encoder's code pulls in.
        run("gcc", "-no-pie", src, "-o", exe, "-Wl,--whole-archive", "-Wl,-Bstatic",
            *("-l" + a for a in ARCHIVES), "-Wl,--no-whole-archive", "-Wl,-Bdynamic", "-Wl,--no-as-needed",
            *shared_link_flags(), "-pthread")
        needed = re.findall(r"\(NEEDED\)\s+Shared library: \[(.*?)\]", run("readelf", "-d", exe))
        paths = dict(re.findall(r"^\s*(\S+) => (\S+)", run("ldd", exe), re.M))
        definitions = {}
        for lib in needed:
            for line in run("readelf", "--dyn-syms", "-W", paths[lib]).splitlines():
                fields = line.split()
                if len(fields) >= 8 and fields[6] != "UND" and fields[4] in ("GLOBAL", "WEAK"):
                    definitions.setdefault(fields[7].split("@")[0], (lib, fields[3]))
        # Data the archives read in place is copied into the program at start-up: its library stays.
        copied = [line.split()[4].split("@")[0] for line in run("readelf", "-r", "-W", exe).splitlines()
                  if "R_X86_64_COPY" in line]
        linked = set(ALWAYS_LINKED) | {definitions[s][0] for s in copied
                                       if s in definitions and s not in PROVIDED_DATA}
        imports = []
        for line in run("nm", "-D", "--undefined-only", exe).splitlines():
            symbol = line.split()[-1].split("@")[0]
            lib, kind = definitions.get(symbol, (None, None))
            if lib is None or lib in linked:
                continue
            if kind not in ("FUNC", "IFUNC"):
                sys.exit("%s from %s is %s, not a function" % (symbol, lib, kind))
            imports.append((lib, symbol))
    imports.sort()
    with open(os.path.join(out, "lazy_imports.inc"), "w") as f:
        f.write("// Written by lazy_imports.py: the outside functions of the static FFmpeg libraries and the\n")
        f.write("// library each comes from. CORVANE_LAZY_IMPORT(library, function)\n")
        for lib, symbol in imports:
            f.write('CORVANE_LAZY_IMPORT("%s", %s)\n' % (lib, symbol))
    with open(os.path.join(out, "lazy_imports.cmake"), "w") as f:
        f.write("# Written by lazy_imports.py: the libraries the static FFmpeg libraries need at start-up.\n")
        f.write("set(ZARVO_STARTUP_LIBRARIES\n")
        for lib in sorted(linked & set(needed)):
            if lib not in ("ld-linux-x86-64.so.2", "libc.so.6", "libstdc++.so.6", "libgcc_s.so.1"):
                f.write("    -l:%s\n" % lib)
        f.write(")\n")
    print("%d functions from %d libraries load on first call; linked at start-up: %s" %
          (len(imports), len({lib for lib, _ in imports}), ", ".join(sorted(linked & set(needed)))))


if __name__ == "__main__":
    main()
