# Puts the build's stamp into the page's service worker: cmake
# -DFOLDER=<the page's folder> -DFILES="a;b;..." -P stamp_worker.cmake
# replaces @BUILD@ in FOLDER/sw.js with the first 16 hex digits of a SHA-256
# over the files' own hashes, writing sw.js whole (a temporary, then renamed).
cmake_minimum_required(VERSION 3.16)
set(hashes "")
foreach(name ${FILES})
  file(SHA256 "${FOLDER}/${name}" hash)
  string(APPEND hashes "${hash}")
endforeach()
string(SHA256 stamp "${hashes}")
string(SUBSTRING "${stamp}" 0 16 stamp)
file(READ "${FOLDER}/sw.js" text)
string(REPLACE "@BUILD@" "${stamp}" text "${text}")
file(WRITE "${FOLDER}/sw.js.new" "${text}")
file(RENAME "${FOLDER}/sw.js.new" "${FOLDER}/sw.js")
