# cmake -DIN=<text file> -DOUT=<file> -P Crlf.cmake: copies a text file with its line ends
# turned into carriage return and line feed (the game's lists are written that way).
file(READ ${IN} text)
string(REPLACE "\r\n" "\n" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE ${OUT} "${text}")
