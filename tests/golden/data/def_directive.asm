.def  temp = r16
        ldi   temp, 1
.def  5 = r1
.def  bad r1
.def  worse = x
.def  big = r32
