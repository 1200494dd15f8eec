# Writes a page build whose file names need escaping in a C++ string literal: a quote, a backslash,
# a newline, question marks and non-ASCII letters.
file(REMOVE_RECURSE "${OUT}")
file(WRITE "${OUT}/index.html" "<p>start</p>")
file(WRITE "${OUT}/assets/quote\"and\\backslash.js" "quoted")
file(WRITE "${OUT}/assets/new\nline.txt" "two lines")
file(WRITE "${OUT}/assets/café ??=(1).css" "café")
