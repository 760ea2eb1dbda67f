# Finishes the page's files after the link: cmake -DFOLDER=<the page's
# folder> -DPAGE=<name> -DFILES="a;b;..." -P page_files.cmake
# - NAME.js: the data package's id, random at every link, becomes one made
#   of the package's bytes (as long), so that the same sources give the same
#   files;
# - NAME.html: the progress bar learns the files it loads and their sizes
#   (data-files="NAME.js SIZE NAME.wasm SIZE NAME.data SIZE");
# - sw.js: @BUILD@ becomes the build's stamp, the first 16 hex digits of a
#   SHA-256 over the files' own hashes.
# Each file is written whole (a temporary, then renamed).
cmake_minimum_required(VERSION 3.16)

function(write_whole path text)
  file(WRITE "${path}.new" "${text}")
  file(RENAME "${path}.new" "${path}")
endfunction()

file(READ "${FOLDER}/${PAGE}.js" script)
string(REGEX MATCH "\"package_uuid\":\"[^\"]*\"" uuid "${script}")
if(uuid)
  file(SHA256 "${FOLDER}/${PAGE}.data" data_hash)
  string(SUBSTRING "${data_hash}" 0 8 a)
  string(SUBSTRING "${data_hash}" 8 4 b)
  string(SUBSTRING "${data_hash}" 12 4 c)
  string(SUBSTRING "${data_hash}" 16 4 d)
  string(SUBSTRING "${data_hash}" 20 12 e)
  string(REPLACE "${uuid}" "\"package_uuid\":\"${a}-${b}-${c}-${d}-${e}\"" script "${script}")
  write_whole("${FOLDER}/${PAGE}.js" "${script}")
endif()

set(sizes "")
foreach(name ${PAGE}.js ${PAGE}.wasm ${PAGE}.data)
  file(SIZE "${FOLDER}/${name}" size)
  string(APPEND sizes " ${name} ${size}")
endforeach()
string(STRIP "${sizes}" sizes)
file(READ "${FOLDER}/${PAGE}.html" html)
string(REPLACE "data-files=\"\"" "data-files=\"${sizes}\"" html "${html}")
write_whole("${FOLDER}/${PAGE}.html" "${html}")

set(hashes "")
foreach(name ${FILES})
  file(SHA256 "${FOLDER}/${name}" hash)
  string(APPEND hashes "${hash}")
endforeach()
string(SHA256 stamp "${hashes}")
string(SUBSTRING "${stamp}" 0 16 stamp)
file(READ "${FOLDER}/sw.js" worker)
string(REPLACE "@BUILD@" "${stamp}" worker "${worker}")
write_whole("${FOLDER}/sw.js" "${worker}")
