#!/usr/bin/env bash
# The layout that hosts and adapters built with the Microsoft compiler see: clang lays out the
# public headers for i686-pc-windows-msvc (Wine's C runtime and Windows headers, libc++'s
# headers), and the vtable of CRavuZaduve and the record layout (offsets and sizes) of every
# class and struct the public headers define must equal the committed golden files. Where the
# mingw-w64 headers are installed too, the GNU layout of CRavuZaduve must agree with the
# Microsoft one from desKey on and in its size. Only headers are needed: nothing is linked.
#
# Usage: check-msvc-layout.sh SOURCE_DIR WORK_DIR [--update]
#   --update  rewrites the golden files from what the compiler makes of the headers now
# Exit 77 (skipped, with the reason) when clang or the headers are missing.
set -euo pipefail
src=$1
work=$2
update=${3:-}
golden=$src/tests/abi
clang=${ZQX_MSVC_CLANG:-clang++}
wine_include=/usr/include/wine/wine
libcxx_include=/usr/lib/llvm-14/include/c++/v1
# The newest mingw-w64 GCC's C++ headers, for the GNU comparison.
mingw_cxx=$(find /usr/lib/gcc/i686-w64-mingw32 -maxdepth 3 -path '*-posix/include/c++' -type d \
    2>/dev/null | sort -V | tail -n 1)

skip() {
    echo "msvc layout check skipped: $1 (bash tools/setup-deps.sh checks installs it)"
    exit 77
}
command -v "$clang" >/dev/null || skip "no $clang"
if [ ! -f "$wine_include/msvcrt/stdint.h" ] || [ ! -f "$wine_include/windows/windows.h" ]; then
    skip "no Wine C runtime and Windows headers ($wine_include, Debian's libwine-dev:i386)"
fi
[ -f "$libcxx_include/cstdint" ] || skip "no libc++ headers ($libcxx_include, libc++-14-dev)"

mkdir -p "$work"
rm -f "$work"/*.txt "$work"/*.cpp

# Every class and struct the public headers define (the non-Windows stand-ins excepted), so a
# new record cannot go unchecked.
records=$(sed -nE 's/^(struct|class) (ZQX_API )?([A-Za-z_][A-Za-z_0-9]*)( *:[^{]*)? *\{.*/\3/p' \
    "$src"/include/*.h | grep -vxE 'CRITICAL_SECTION|ZQX_SYSTEMTIME' | sort -u)
[ -n "$records" ] || { echo "msvc layout check: no records found in $src/include" >&2; exit 1; }

# One unit that includes every public header, asks for the size of every record (so each is
# laid out and dumped), makes the vtable of CRavuZaduve (a virtual call) and compiles the
# platform layer's interlocked functions in their Microsoft form.
unit=$work/layout_unit.cpp
{
    for h in "$src"/include/*.h; do echo "#include \"$(basename "$h")\""; done
    echo '#include "platform/zqx_interlocked.h"'
    echo 'extern const unsigned zqxRecordSizes[] = {'
    for r in $records; do echo "    sizeof($r),"; done
    echo '};'
    echo 'void ZqxLayoutCall(CRavuZaduve* trader) { trader->Close(); }'
    echo 'int ZqxLayoutInterlocked(volatile int32_t* word, EBufferSlab** lane) {'
    echo '    ZqxInterlockedStorePointer(lane, ZqxInterlockedReadPointer(lane));'
    echo '    ZqxInterlockedCompareExchange(word, 1, 0);'
    echo '    return ZqxInterlockedExchange(word, ZqxInterlockedIncrement(word)) + ZqxInterlockedRead(word);'
    echo '}'
} >"$unit"

# winnt.h defines inline forms of these 64-bit and pointer interlocked functions for i386; for
# clang in Microsoft mode they are builtins, so Wine's definitions are renamed out of the way.
prelude=$work/wine_prelude.h
for f in And64 CompareExchangePointer Decrement64 ExchangeAdd64 ExchangePointer Increment64 \
    Or64 Xor64; do
    echo "#define _Interlocked$f ZqxWine_Interlocked$f"
done >"$prelude"

msvc_flags=(--target=i686-pc-windows-msvc -std=c++17 -fms-extensions -fms-compatibility
    -fms-compatibility-version=19.29 -nostdinc++ -nostdlibinc -isystem "$libcxx_include"
    -isystem "$wine_include/msvcrt" -isystem "$wine_include/windows" -DWINE_UNICODE_NATIVE
    -DWIN32_LEAN_AND_MEAN -DNOMINMAX -include "$prelude" -I "$src/include" -I "$src/src"
    -Wall -Werror)
"$clang" "${msvc_flags[@]}" -fsyntax-only -Xclang -fdump-record-layouts "$unit" \
    >"$work/msvc_dump.txt"
# The vtable layout is dumped only when code is generated (into nothing).
"$clang" "${msvc_flags[@]}" -S -o /dev/null -Xclang -fdump-vtable-layouts "$unit" \
    >"$work/msvc_vtables.txt"

# The dump's blocks (a blank line before each) of the given records, by name, in list order.
records_of() {
    local dump=$1
    shift
    awk -v names="$*" '
        BEGIN { n = split(names, list, " "); for (i = 1; i <= n; i++) want[list[i]] = 1 }
        /^\*\*\* Dumping AST Record Layout/ { block = ""; name = ""; keep = 0; inblock = 1; next }
        inblock && name == "" && match($0, /^ +0 \| (struct|class) [A-Za-z_0-9]+$/) {
            name = $NF; keep = (name in want)
        }
        inblock { block = block $0 "\n" }
        inblock && /nvsize=/ { if (keep && !(name in done)) { text[name] = block; done[name] = 1 }
                               inblock = 0 }
        END { for (i = 1; i <= n; i++) if (list[i] in text) printf "%s\n", text[list[i]] }
    ' "$dump"
}
# shellcheck disable=SC2086
records_of "$work/msvc_dump.txt" $records >"$work/msvc_records.txt"
awk '/^VFTable for .CRavuZaduve./ { on = 1 } on { print } on && /^$/ { exit }' \
    "$work/msvc_vtables.txt" >"$work/msvc_vtable.txt"

for r in $records; do
    grep -qE "^ +0 \| (struct|class) $r\$" "$work/msvc_records.txt" ||
        { echo "msvc layout check: no layout of $r in the dump" >&2; exit 1; }
done
[ -s "$work/msvc_vtable.txt" ] || { echo "msvc layout check: no vtable of CRavuZaduve" >&2; exit 1; }

if [ "$update" = --update ]; then
    cp "$work/msvc_records.txt" "$golden/msvc_records.golden"
    cp "$work/msvc_vtable.txt" "$golden/msvc_vtable.golden"
    echo "msvc layout check: golden files rewritten in $golden"
    exit 0
fi

status=0
for part in records vtable; do
    if ! diff -u "$golden/msvc_$part.golden" "$work/msvc_$part.txt" >"$work/msvc_$part.diff"; then
        echo "msvc layout check: the Microsoft-ABI $part do not match tests/abi/msvc_$part.golden" \
            "(after a deliberate change: $0 SOURCE_DIR WORK_DIR --update):"
        head -n 60 "$work/msvc_$part.diff"
        status=1
    fi
done
[ $status -eq 0 ] || exit 1
echo "msvc layout check: $(echo "$records" | wc -w) records and the CRavuZaduve vtable" \
    "($(grep -cE '^ +[0-9]+ \| .*::' "$work/msvc_vtable.txt") slots) match"

# The GNU layout (mingw-w64) of the trader: a host built there has its own DLL, but the offsets
# after the vtable pointer's padding and the size are the same in both.
if [ -z "$mingw_cxx" ] || [ ! -f "$mingw_cxx/cstdint" ]; then
    echo "msvc layout check: GNU comparison skipped (no mingw-w64 C++ headers," \
        "g++-mingw-w64-i686-posix)"
    exit 0
fi
"$clang" --target=i686-w64-mingw32 -std=c++17 -nostdinc++ -isystem "$mingw_cxx" \
    -isystem "$mingw_cxx/i686-w64-mingw32" -I "$src/include" -I "$src/src" -fsyntax-only \
    -Xclang -fdump-record-layouts "$unit" >"$work/gnu_dump.txt"
records_of "$work/gnu_dump.txt" CRavuZaduve >"$work/gnu_trader.txt"
records_of "$work/msvc_dump.txt" CRavuZaduve >"$work/msvc_trader.txt"
# The trader's own fields (one level of indentation) from desKey on, and its size.
own_fields() {
    awk '/^ +[0-9]+ \|   [^ ]/ && !/vf?table pointer/ { print }
         /sizeof=/ { sub(/,.*/, ""); print }' "$1" | sed -n '/ desKey$/,$p'
}
own_fields "$work/msvc_trader.txt" >"$work/msvc_trader_fields.txt"
own_fields "$work/gnu_trader.txt" >"$work/gnu_trader_fields.txt"
[ "$(grep -c . "$work/gnu_trader_fields.txt")" -gt 40 ] ||
    { echo "msvc layout check: no GNU layout of CRavuZaduve in the dump" >&2; exit 1; }
if ! diff -u "$work/msvc_trader_fields.txt" "$work/gnu_trader_fields.txt" \
    >"$work/gnu_trader.diff"; then
    echo "msvc layout check: the GNU layout of CRavuZaduve differs from the Microsoft one:"
    head -n 40 "$work/gnu_trader.diff"
    exit 1
fi
echo "msvc layout check: the GNU layout of CRavuZaduve agrees from desKey on"
