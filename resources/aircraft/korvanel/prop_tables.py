# Writes the KORVANEL propeller's thrust and power coefficient tables
# (Engines/korvanel_prop.xml) from the simple estimate that file describes:
#   python3 resources/aircraft/korvanel/prop_tables.py
# and paste the two tables in place of the old ones.
import math
betas=[10,15,20,25,30,35,40,45,50,55,60,65]
Js=[0.0,0.2,0.4,0.6,0.8,1.0,1.2,1.4,1.6,1.8,2.0,2.2,2.6,3.0]
def j0(b): return 0.75*math.pi*math.tan(math.radians(b-2))
def ct0(b): return min(0.0065*(b-2)**0.9,0.26)
def ct(J,b): return ct0(b)*(1-J/j0(b))
def cp(J,b):
    x=J/j0(b); c=ct(J,b); prof=0.003+0.00002*(b-10)**1.8
    if x<1: return max(0.75*ct0(b)*(1-0.35*x)+prof, c*J/0.87+prof)
    return c*J*0.9+prof
for name,f in (("C_THRUST",ct),("C_POWER",cp)):
    print('<table name="%s" type="internal">\n  <tableData>'%name)
    print("            "+"".join("%8d"%b for b in betas))
    for J in Js:
        print("    %6.2f  "%J+"".join("%8.4f"%f(J,b) for b in betas))
    print("  </tableData>\n</table>")
