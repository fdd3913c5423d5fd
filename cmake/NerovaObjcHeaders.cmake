# Script (cmake -P): the Objective-C interface's public headers as an app
# includes them. The library's own sources name them by their place in the
# tree ("api/objc/V2KEVManager.h"); the copies under <OUTPUT>/nerova/objc
# name each other as <nerova/objc/V2KEVManager.h>, the path an app uses.
# -DSOURCE=<src/api/objc> -DOUTPUT=<folder> -DHEADERS=<paths under SOURCE, comma-separated>
cmake_policy(VERSION 3.25)
string(REPLACE "," ";" headers "${HEADERS}")
file(REMOVE_RECURSE ${OUTPUT}/nerova/objc)  # no header left over from an earlier list
foreach(header IN LISTS headers)
  file(READ ${SOURCE}/${header} text)
  string(REGEX REPLACE "#(include|import) \"api/objc/([^\"]+)\"" "#\\1 <nerova/objc/\\2>" text "${text}")
  file(WRITE ${OUTPUT}/nerova/objc/${header} "${text}")
endforeach()
