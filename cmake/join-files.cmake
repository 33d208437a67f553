# cmake -DOUT=file -DIN="a;b;c" -P join-files.cmake : concatenates IN into OUT.
file(WRITE ${OUT}.tmp "")
foreach(f ${IN})
  file(READ ${f} text)
  file(APPEND ${OUT}.tmp "${text}\n")
endforeach()
file(RENAME ${OUT}.tmp ${OUT})
