# Written by lazy_imports.py: the libraries the static FFmpeg libraries need at start-up.
set(ZARVO_STARTUP_LIBRARIES
    -l:libatomic.so.1
    -l:libbz2.so.1.0
    -l:liblzma.so.5
    -l:libm.so.6
    -l:libspeex.so.1
    -l:libx264.so.164
    -l:libz.so.1
    -l:libzvbi.so.0
)
