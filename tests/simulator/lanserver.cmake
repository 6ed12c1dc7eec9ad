# The LAN server's own tests live with the network driver's (tests/netdriver), which drive it
# from both ends; nothing more here yet.
