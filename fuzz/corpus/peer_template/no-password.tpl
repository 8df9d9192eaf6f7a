
sales
g729
192.0.2.7
no
no
no
