#!/usr/bin/env bash
# Installs the library into a temporary prefix and builds a host program outside the source tree
# against it twice: once through find_package(zetmatrix), once through pkg-config.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cmake -S . -B "$work/build" -DZET_BUILD_TESTS=OFF -DZET_BUILD_PYTHON=ON -DCMAKE_INSTALL_PREFIX="$work/prefix" >/dev/null
cmake --build "$work/build" -j"$(nproc)" >/dev/null
cmake --install "$work/build" >/dev/null

mkdir -p "$work/host"
cp "$root/examples/basic_matrix.cpp" "$work/host/host.cpp"
cat > "$work/host/CMakeLists.txt" <<'CM'
cmake_minimum_required(VERSION 3.25)
project(zet_host CXX)
set(CMAKE_CXX_STANDARD 20)
find_package(zetmatrix REQUIRED)
add_executable(host host.cpp)
target_link_libraries(host PRIVATE zetmatrix::zetmatrix)
CM
cmake -S "$work/host" -B "$work/host/build" -DCMAKE_PREFIX_PATH="$work/prefix" >/dev/null
cmake --build "$work/host/build" >/dev/null
LD_LIBRARY_PATH="$work/prefix/lib" "$work/host/build/host" >/dev/null
echo "find_package host: ok"

export PKG_CONFIG_PATH="$work/prefix/lib/pkgconfig"
g++ "$work/host/host.cpp" -o "$work/host/host_pc" $(pkg-config --cflags --libs zetmatrix)
LD_LIBRARY_PATH="$work/prefix/lib" "$work/host/host_pc" >/dev/null
echo "pkg-config host: ok"

# The Python package from the prefix, with nothing of the build tree on the path.
site=$(find "$work/prefix" -type d -name site-packages | head -1)
(cd "$work" && PYTHONPATH="$site" /usr/bin/python3 -c "
import zetmatrix
with zetmatrix.Model() as m:
    m.learn_sequence([1, 2, 3, 1, 2, 4] * 20)
    assert len(m.generate(30)) == 30
print('python package from', zetmatrix.__file__)
" | grep -q "$work/prefix")
"$work/prefix/bin/zetmatrix" --help >/dev/null
echo "installed python package and tool: ok"
