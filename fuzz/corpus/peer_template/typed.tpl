pa55word-typed
office
alaw
dynamic
yes
no
yes
